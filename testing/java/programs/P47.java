import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import java.util.function.Supplier;
import java.util.function.UnaryOperator;

public class P47 {
    static int twice(int x) { return 2 * x; }
    String prefix = ">";
    String mark(String s) { return prefix + s; }
    public static void main(String[] args) {
        Function<Integer, Integer> f = P47::twice;
        System.out.println(f.apply(21));
        Function<String, Integer> len = String::length;
        System.out.println(len.apply("four"));
        P47 p = new P47();
        UnaryOperator<String> m = p::mark;
        System.out.println(m.apply("x"));
        Supplier<List<String>> make = ArrayList::new;
        List<String> l = make.get();
        l.add("b");
        l.add("a");
        l.sort(String::compareTo);
        System.out.println(l);
        Function<Integer, int[]> arr = int[]::new;
        System.out.println(arr.apply(3).length);
        Arrays.asList("q", "r").forEach(System.out::println);
    }
}
