public class P11 {
    static int sum(int[] values) {
        int s = 0;
        for (int i = 0; i < values.length; i++) {
            s += values[i];
        }
        return s;
    }
    public static void main(String[] args) {
        System.out.println(sum(new int[] {1, 2, 3, 4}));
    }
}
