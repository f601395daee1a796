public class P05 {
    static String sign(int x) {
        if (x > 0) {
            return "positive";
        } else if (x < 0) {
            return "negative";
        }
        return "zero";
    }
    public static void main(String[] args) {
        System.out.println(sign(5));
        System.out.println(sign(-2));
        System.out.println(sign(0));
    }
}
