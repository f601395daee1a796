public class P21 {
    static String range(double d) {
        if (d < 0.5) {
            return "low";
        } else if (d > 1.5) {
            return "high";
        }
        return "mid";
    }
    public static void main(String[] args) {
        System.out.println(range(0.1));
        System.out.println(range(1.0));
        System.out.println(range(2.0));
    }
}
