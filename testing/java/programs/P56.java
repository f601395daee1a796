public class P56 {
    public static void main(String[] args) {
        int a = 0b1100;
        int b = 0b1010;
        System.out.println((a & b) + " " + (a | b) + " " + (a ^ b) + " " + (~a));
        System.out.println((a << 3) + " " + (-a >> 1) + " " + (-a >>> 28));
        byte by = (byte) 0x7f;
        by++;
        System.out.println(by);
        short sh = (short) 40000;
        System.out.println(sh);
        int i = (int) 3.99;
        long l = (long) -2.5;
        float f = (float) 1 / 3;
        double d = (double) (1 / 3);
        System.out.println(i + " " + l + " " + f + " " + d);
        System.out.println((int) 'A' + " " + (char) 97 + " " + (byte) -129);
        long mask = 0xFFFFFFFFL;
        System.out.println(mask & -1);
        int x = Integer.MAX_VALUE;
        x += 1;
        System.out.println(x);
        System.out.println(Long.toHexString(Double.doubleToLongBits(1.0)));
    }
}
