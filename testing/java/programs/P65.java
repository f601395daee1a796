import java.util.Arrays;

public class P65 {
    static void reverse(int[] a) {
        for (int i = 0, j = a.length - 1; i < j; i++, j--) {
            int t = a[i];
            a[i] = a[j];
            a[j] = t;
        }
    }
    public static void main(String[] args) {
        int[] a = {5, 3, 9, 1};
        int[] copy = a.clone();
        Arrays.sort(a);
        System.out.println(Arrays.toString(a) + Arrays.toString(copy));
        reverse(a);
        System.out.println(Arrays.toString(a));
        int[] filled = new int[4];
        Arrays.fill(filled, 7);
        System.out.println(filled[3] + filled.length);
        String[][] table = new String[2][2];
        table[0][1] = "x";
        System.out.println(table[0][1] + table[1][0]);
        int max = Integer.MIN_VALUE;
        for (int i = a.length - 1; i >= 0; --i) max = Math.max(max, a[i]);
        System.out.println(max);
    }
}
