public class P23 {
    static int shifts(int x) { return (x << 3) + (x >> 1) + (x >>> 2); }
    public static void main(String[] args) {
        System.out.println(shifts(100));
        System.out.println(-shifts(7));
    }
}
