public class P16 {
    static long mix(int a, long b, double c) { return a + b + (long) c; }
    public static void main(String[] args) {
        System.out.println(mix(1, 2L, 3.9));
    }
}
