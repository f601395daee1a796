public class P64 {
    static int sign(int x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
    static boolean xor(boolean a, boolean b) { return a ? !b : b; }
    static String pick(int a, int b, int c) { return a > b ? (a > c ? "a" : "c") : (b > c ? "b" : "c"); }
    public static void main(String[] args) {
        System.out.println(sign(5) + " " + sign(-3) + " " + sign(0));
        System.out.println(xor(true, false) + " " + xor(true, true));
        System.out.println(pick(1, 2, 3) + pick(3, 2, 1) + pick(2, 3, 1));
        boolean t = sign(4) > 0;
        boolean f = sign(4) < 0 || sign(-4) > 0;
        boolean both = t && !f;
        System.out.println(t + " " + f + " " + both);
        Integer boxed = t ? 1 : null;
        System.out.println(boxed);
        long l = both ? 1L : 2;
        System.out.println(l);
        String s = args.length > 0 ? args[0] : "none";
        System.out.println(s);
    }
}
