import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.function.BiFunction;
import java.util.function.Function;
import java.util.function.IntBinaryOperator;
import java.util.function.Supplier;

public class P46 {
    private int base = 100;
    int addBase(List<Integer> xs) {
        int[] sum = {0};
        xs.forEach(x -> sum[0] += x + base);
        return sum[0];
    }
    public static void main(String[] args) {
        Runnable r = () -> System.out.println("run");
        r.run();
        Function<String, Integer> len = s -> s.length();
        System.out.println(len.apply("hello"));
        int offset = 7;
        Function<Integer, Integer> shift = x -> x + offset;
        System.out.println(shift.apply(3));
        BiFunction<Integer, Integer, Integer> mul = (a, b) -> {
            int p = a * b;
            return p + 1;
        };
        System.out.println(mul.apply(6, 7));
        IntBinaryOperator max = (a, b) -> a > b ? a : b;
        System.out.println(max.applyAsInt(3, 9));
        List<String> names = new ArrayList<>(Arrays.asList("pear", "fig", "apple"));
        names.sort(Comparator.comparing(s -> s.length()));
        System.out.println(names);
        names.sort((a, b) -> b.compareTo(a));
        System.out.println(names);
        Supplier<P46> make = () -> new P46();
        System.out.println(make.get().addBase(Arrays.asList(1, 2)));
    }
}
