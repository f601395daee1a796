import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.ListIterator;

public class P66 {
    public static void main(String[] args) {
        List<Integer> xs = new ArrayList<>();
        for (int i = 0; i < 10; i++) xs.add(i);
        Iterator<Integer> it = xs.iterator();
        while (it.hasNext()) {
            int v = it.next();
            if (v % 3 == 0) it.remove();
        }
        System.out.println(xs);
        ListIterator<Integer> li = xs.listIterator();
        while (li.hasNext()) {
            Integer v = li.next();
            li.set(v * 10);
        }
        System.out.println(xs);
        int sum = 0;
        for (Integer x : xs) sum += x;
        System.out.println(sum);
    }
}
