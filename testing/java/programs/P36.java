public class P36 {
    static int parse(String s) {
        try {
            return Integer.parseInt(s);
        } catch (NumberFormatException e) {
            System.out.println("bad " + s);
            return -1;
        } finally {
            System.out.println("parsed " + s);
        }
    }
    static String multi(int k) {
        try {
            if (k == 0) throw new IllegalArgumentException("zero");
            if (k == 1) throw new IllegalStateException("one");
            Object o = null;
            if (k == 2) o.hashCode();
            return "fine";
        } catch (IllegalArgumentException | IllegalStateException e) {
            return "caught " + e.getMessage();
        } catch (NullPointerException e) {
            return "npe";
        }
    }
    static int nested() {
        int r = 0;
        try {
            try {
                r += 1;
                throw new RuntimeException("inner");
            } finally {
                r += 10;
            }
        } catch (RuntimeException e) {
            r += 100;
        }
        return r;
    }
    static int loopFinally() {
        int n = 0;
        for (int i = 0; i < 5; i++) {
            try {
                if (i == 3) break;
                if (i == 1) continue;
                n += i;
            } finally {
                n += 100;
            }
        }
        return n;
    }
    public static void main(String[] args) {
        System.out.println(parse("42"));
        System.out.println(parse("x"));
        for (int k = 0; k < 4; k++) System.out.println(multi(k));
        System.out.println(nested());
        System.out.println(loopFinally());
    }
}
