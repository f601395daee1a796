public class P77 {
    static int evaluated;
    static boolean t() { evaluated++; return true; }
    static boolean f() { evaluated++; return false; }
    public static void main(String[] args) {
        boolean a = t() & f();
        boolean b = f() | t();
        boolean c = t() ^ t();
        System.out.println(a + " " + b + " " + c + " " + evaluated);
        evaluated = 0;
        boolean d = f() && t();
        boolean e = t() || f();
        System.out.println(d + " " + e + " " + evaluated);
        boolean flag = true;
        flag &= false;
        flag |= true;
        flag ^= true;
        System.out.println(flag + " " + !flag);
        int bits = 0;
        for (boolean x : new boolean[] {true, false, true}) bits = bits * 2 + (x ? 1 : 0);
        System.out.println(bits);
    }
}
