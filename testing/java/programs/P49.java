public class P49 {
    private int secret = 41;
    private static String tag = "T";
    static class Counter {
        private int n;
        void hit() { n++; }
        int get() { return n; }
    }
    class Inner {
        int reveal() { return secret + 1; }
        String both() { return tag + reveal(); }
        class Deeper {
            int deep() { return secret * 2 + reveal(); }
        }
    }
    private int hidden() { return secret - 1; }
    int callInner() {
        Inner in = new Inner();
        Inner.Deeper d = in.new Deeper();
        return in.reveal() + d.deep() + hidden();
    }
    public static void main(String[] args) {
        Counter c = new Counter();
        c.hit();
        c.hit();
        System.out.println(c.get() + " " + c.n);
        P49 p = new P49();
        P49.Inner i = p.new Inner();
        System.out.println(i.reveal() + " " + i.both());
        System.out.println(p.callInner());
        p.secret = 1;
        System.out.println(i.reveal());
    }
}
