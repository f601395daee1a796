public class P09 {
    static int check(int x) {
        if (x < 0) {
            throw new IllegalArgumentException("negative");
        }
        return x + 1;
    }
    public static void main(String[] args) {
        System.out.println(check(4));
        System.out.println(check(-1));
    }
}
