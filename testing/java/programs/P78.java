import java.util.ArrayList;
import java.util.List;

public class P78 {
    public static void main(String[] args) {
        Integer boxed = 127;
        Integer other = 127;
        System.out.println(boxed == other);
        int unboxed = boxed + 1;
        Long big = 5L;
        double mixed = big * 1.5;
        System.out.println(unboxed + " " + mixed);
        List<Integer> xs = new ArrayList<>();
        xs.add(3);
        xs.add(4);
        int total = xs.get(0) + xs.get(1);
        System.out.println(total);
        Character ch = 'q';
        System.out.println(Character.isLetter(ch) + " " + Character.toUpperCase(ch) + " " + (char) (ch + 1));
        Boolean yes = Boolean.TRUE;
        if (yes) System.out.println("yes");
        Object o = 2.5f;
        System.out.println(o instanceof Float);
    }
}
