import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

public class P52 {
    static <T extends Comparable<T>> T max(List<T> xs) {
        T best = null;
        for (T x : xs) if (best == null || x.compareTo(best) > 0) best = x;
        return best;
    }
    static class Box<V> {
        private V value;
        Box(V value) { this.value = value; }
        V get() { return value; }
        <R> Box<R> map(java.util.function.Function<? super V, ? extends R> f) { return new Box<>(f.apply(value)); }
    }
    static Map<String, List<Integer>> group(int[] xs) {
        Map<String, List<Integer>> m = new TreeMap<>();
        for (int x : xs) {
            String key = x % 2 == 0 ? "even" : "odd";
            List<Integer> l = m.get(key);
            if (l == null) {
                l = new ArrayList<>();
                m.put(key, l);
            }
            l.add(x);
        }
        return m;
    }
    public static void main(String[] args) {
        List<String> s = new ArrayList<>();
        s.add("kiwi");
        s.add("apple");
        s.add("zebra");
        System.out.println(max(s));
        Box<String> b = new Box<>("text");
        System.out.println(b.map(String::length).get());
        System.out.println(group(new int[] {1, 2, 3, 4, 5}));
        Map<Character, Integer> counts = new HashMap<>();
        for (char c : "hello".toCharArray()) counts.merge(c, 1, Integer::sum);
        System.out.println(counts.get('l'));
    }
}
