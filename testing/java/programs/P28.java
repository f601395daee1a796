public class P28 {
    static int clamp(int v, int lo, int hi) {
        if (v < lo) {
            return lo;
        }
        if (v > hi) {
            return hi;
        }
        return v;
    }
    public static void main(String[] args) {
        System.out.println(clamp(5, 0, 3));
        System.out.println(clamp(-5, 0, 3));
        System.out.println(clamp(2, 0, 3));
    }
}
