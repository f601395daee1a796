public class P10 {
    public static void main(String[] args) {
        int[] a = new int[3];
        a[0] = 4;
        a[1] = a[0] * 2;
        a[2] = a[1] + a[0];
        System.out.println(a[2]);
        System.out.println(a.length);
    }
}
