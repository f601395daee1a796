public class P02 {
    static int twice(int x) { return x * 2; }
    public static void main(String[] args) {
        int a = 7;
        int b = twice(a) - 3;
        System.out.println(a + b);
        System.out.println(b % 4);
        System.out.println(b / 3);
    }
}
