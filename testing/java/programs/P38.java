public class P38 {
    static boolean inRange(int x, int lo, int hi) { return x >= lo && x <= hi; }
    static boolean outside(int x) { return x < 0 || x > 10; }
    static int pick(boolean a, int x, int y) { return a ? x : y; }
    static String grade(int s) { return s >= 90 ? "A" : s >= 80 ? "B" : s >= 70 ? "C" : "F"; }
    public static void main(String[] args) {
        boolean b1 = inRange(5, 1, 10);
        boolean b2 = inRange(50, 1, 10) || outside(-1);
        boolean b3 = !b1 && b2;
        System.out.println(b1 + " " + b2 + " " + b3);
        int n = 0;
        for (int i = 0; i < 20; i++) if ((i % 2 == 0 && i % 3 != 0) || i == 9) n++;
        System.out.println(n);
        System.out.println(pick(b1, 1, 2) + pick(!b1, 3, 4));
        System.out.println(grade(95) + grade(85) + grade(75) + grade(5));
        String s = null;
        System.out.println(s != null && s.length() > 0 ? "has" : "empty");
        int m = b2 ? (b1 ? 1 : 2) : 3;
        System.out.println(m);
    }
}
