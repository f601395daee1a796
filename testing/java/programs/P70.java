public class P70 {
    static int checked(int x) {
        assert x >= 0 : "negative";
        return x * 2;
    }
    public static void main(String[] args) {
        System.out.println(checked(4));
        System.out.println(checked(-1));
        boolean enabled = false;
        assert enabled = true;
        System.out.println(enabled);
    }
}
