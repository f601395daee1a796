import java.util.Comparator;
import java.util.Iterator;

public class P50 {
    interface Shape { double area(); }
    static Shape square(final double side) {
        return new Shape() {
            public double area() { return side * side; }
            public String toString() { return "square " + side; }
        };
    }
    private String label = "L";
    Runnable printer(String suffix) {
        return new Runnable() {
            int calls;
            public void run() {
                calls++;
                System.out.println(label + suffix + calls);
            }
        };
    }
    static Iterator<Integer> countdown(int from) {
        return new Iterator<Integer>() {
            int cur = from;
            public boolean hasNext() { return cur > 0; }
            public Integer next() { return cur--; }
        };
    }
    public static void main(String[] args) {
        Shape s = square(3);
        System.out.println(s.area() + " " + s);
        Runnable r = new P50().printer("!");
        r.run();
        r.run();
        for (Iterator<Integer> it = countdown(3); it.hasNext();) System.out.print(it.next());
        System.out.println();
        Comparator<String> byLength = new Comparator<String>() {
            @Override public int compare(String a, String b) { return a.length() - b.length(); }
        };
        System.out.println(byLength.compare("aa", "b"));
    }
}
