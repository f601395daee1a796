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
    public static void main(String[] args) {
        System.out.println(MODE + " " + parse("7") + " " + parse(" 8 ") + " " + parse("x"));
        for (Op op : Op.values()) System.out.println(op + " " + op.apply(6, 7));
        System.out.println(bits(8, 1) + " " + bits(6, 1) + " " + bits(6, 0.25));
    }
}
