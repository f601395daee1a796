public class P81 {
    static final String MODE;
    static {
        String m = System.getProperty("p81.mode");
        if (!(m == null || m.isEmpty())) throw new Error("mode " + m);
        MODE = "plain";
    }
    enum Op {
        ADD { int apply(int a, int b) { return a + b; } },
        MUL { int apply(int a, int b) { return a * b; } };
        abstract int apply(int a, int b);
    }
    static int parse(String s) {
        try {
            return Integer.parseInt(s);
        } catch (NumberFormatException e) {
        }
        try {
            return Integer.parseInt(s.trim());
        } catch (NumberFormatException e) {
            return -1;
        }
    }
    static boolean bits(int x, double z) {
        return x > 0 & (x & (x - 1)) == 0 | z < 0.5;
    }
    static String number(String s, boolean zeros) {
        switch (s.charAt(s.length() - 1)) {
            case 'f':
            case 'F':
                try {
                    Float f = Float.valueOf(s);
                    if (!(f.isInfinite() || (f == 0.0f && !zeros))) return "float " + f;
                } catch (NumberFormatException e) {
                }
            case 'd':
            case 'D':
                return "double " + Double.valueOf(s);
            default:
                return "none";
        }
    }
    static int labels(int[] xs) {
        int total = 0;
        outer:
        for (int i = 0; i < xs.length; i++) {
            java.util.function.IntUnaryOperator op = n -> {
                int s = 0;
                loop:
                for (int k = 0; k < n; k++)
                    for (int m = 0; m < k; m++) {
                        if (m * k > n) break loop;
                        s += m;
                    }
                return s;
            };
            total += xs[i] + op.applyAsInt(xs[i]);
            for (int j = 0; j < i; j++) {
                if (xs[j] == xs[i]) continue outer;
                if (xs[j] > 100) break outer;
            }
        }
        return total;
    }
    public static void main(String[] args) {
        System.out.println(number("2.5f", false) + " " + number("0f", false) + " " + number("0f", true) + " "
                           + number("1e400f", true) + " " + number("3d", true) + " " + number("x", true));
        System.out.println(labels(new int[] {3, 9, 3, 12, 9}));
        System.out.println(MODE + " " + parse("7") + " " + parse(" 8 ") + " " + parse("x"));
        for (Op op : Op.values()) System.out.println(op + " " + op.apply(6, 7));
        System.out.println(bits(8, 1) + " " + bits(6, 1) + " " + bits(6, 0.25));
    }
}
