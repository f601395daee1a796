import java.util.Arrays;

public class P44 {
    static int[] squares(int n) {
        int[] r = new int[n];
        for (int i = 0; i < n; i++) r[i] = i * i;
        return r;
    }
    public static void main(String[] args) {
        int[] a = {10, 20, 30};
        System.out.println(Arrays.toString(a));
        String[] words = {"x", "y", null};
        System.out.println(Arrays.toString(words));
        int[][] m = {{1, 2}, {3, 4, 5}, {}};
        System.out.println(m.length + " " + m[1].length + " " + m[1][2]);
        double[] ds = new double[] {1.5, -2.25};
        System.out.println(ds[0] + ds[1]);
        boolean[] flags = new boolean[3];
        flags[1] = true;
        System.out.println(Arrays.toString(flags));
        System.out.println(Arrays.toString(squares(5)));
        int[][] grid = new int[2][3];
        grid[1][2] = 7;
        System.out.println(Arrays.deepToString(grid));
        long[][][] cube = new long[2][2][];
        System.out.println(cube[1][1] == null);
        Object[] mixed = {1, "two", 3.0, 'c'};
        System.out.println(Arrays.toString(mixed));
        byte[] bytes = {-1, 0, 127};
        System.out.println(bytes[0] + bytes[2]);
        char[] cs = {'h', 'i'};
        System.out.println(cs);
    }
}
