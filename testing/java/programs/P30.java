public class P30 {
    static double average(int a, int b, int c) {
        int s = a + b + c;
        return s / 3.0;
    }
    public static void main(String[] args) {
        System.out.println(average(1, 2, 4));
        System.exit(average(3, 3, 3) == 3.0 ? 0 : 5);
    }
}
