public class P55 {
    static String cmp(double a, double b) {
        if (a < b) return "lt";
        if (a > b) return "gt";
        if (a == b) return "eq";
        return "nan";
    }
    static boolean notLess(float a, float b) { return !(a < b); }
    static String lcmp(long a, long b) { return a < b ? "<" : a == b ? "=" : ">"; }
    public static void main(String[] args) {
        System.out.println(cmp(1, 2) + cmp(2, 1) + cmp(3, 3) + cmp(Double.NaN, 1));
        System.out.println(notLess(Float.NaN, 1f) + " " + notLess(2f, 1f) + " " + notLess(0f, 1f));
        System.out.println(lcmp(1L << 40, 5) + lcmp(-3, -3) + lcmp(-1, 0));
        double x = 10;
        int n = 0;
        while (x >= 1) {
            x /= 3;
            n++;
        }
        System.out.println(n + " " + x);
        long big = 1;
        for (int i = 0; i < 62; i++) big <<= 1;
        System.out.println(big + " " + (big >>> 60) + " " + (big >> 60));
        System.out.println(7.0 % 2.5 + " " + (-7 % 3) + " " + (-7 / 2));
    }
}
