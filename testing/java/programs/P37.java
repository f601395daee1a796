public class P37 {
    private final Object lock = new Object();
    private int count;
    synchronized void inc() { count++; }
    int add(int n) {
        synchronized (lock) {
            count += n;
            if (count > 100) return -1;
        }
        return count;
    }
    static String both(StringBuilder b) {
        synchronized (b) {
            b.append("x");
            synchronized (P37.class) {
                b.append("y");
            }
        }
        return b.toString();
    }
    public static void main(String[] args) {
        P37 p = new P37();
        p.inc();
        p.inc();
        System.out.println(p.add(5));
        System.out.println(p.add(200));
        System.out.println(both(new StringBuilder("a")));
    }
}
