public class P04 {
    static double area(double r) { return 3.14159 * r * r; }
    public static void main(String[] args) {
        double a = area(2.0);
        System.out.println(a);
        System.out.println(a / 3.0);
        System.out.println((int) a);
    }
}
