import java.util.ArrayList;
import java.util.List;

public class P32 {
    public static void main(String[] args) {
        int[] values = {3, 1, 4, 1, 5, 9, 2, 6};
        int total = 0;
        for (int v : values) total += v;
        System.out.println(total);
        List<String> names = new ArrayList<>();
        names.add("ann");
        names.add("bob");
        names.add("cy");
        StringBuilder all = new StringBuilder();
        for (String n : names) {
            if (n.length() < 3) continue;
            all.append(n.toUpperCase());
        }
        System.out.println(all);
        char[][] board = {{'a', 'b'}, {'c', 'd'}};
        for (char[] row : board) {
            for (char c : row) System.out.print(c);
            System.out.print('/');
        }
        System.out.println();
        long longs = 0;
        for (long l : new long[] {10000000000L, 2L}) longs += l;
        System.out.println(longs);
    }
}
