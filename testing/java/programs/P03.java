public class P03 {
    static long big(long x) { return x * 1000000007L; }
    public static void main(String[] args) {
        long v = big(123456789L);
        System.out.println(v);
        System.out.println(v >> 3);
        System.out.println(v ^ 0xFFL);
    }
}
