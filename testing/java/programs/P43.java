public class P43 {
    public static void main(String[] args) {
        System.out.println("abc".length());
        System.out.println("x,y,z".split(",").length);
        System.out.println(Long.MAX_VALUE + " " + Long.MIN_VALUE);
        System.out.println(Integer.MIN_VALUE + " " + Integer.MAX_VALUE);
        long big = 123456789012345L;
        System.out.println(big * 2);
        float f = 1.1f;
        double d = 0.1 + 0.2;
        System.out.println(f + " " + d);
        System.out.println(Double.NaN + " " + Float.POSITIVE_INFINITY + " " + Double.NEGATIVE_INFINITY);
        double nan = 0.0 / 0.0;
        System.out.println(nan != nan);
        System.out.println(1e300 * 10 + " " + 3.0e-5 + " " + 1.0f / 3);
        System.out.println("tab\there \"quoted\" back\\slash \u00e9 \u4e2d");
        System.out.println(-0.0 + " " + (byte) 200 + " " + (short) 70000);
        System.out.println(0x7f + 010 + 0b101);
    }
}
