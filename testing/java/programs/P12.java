public class P12 {
    static boolean even(int x) { return x % 2 == 0; }
    static String parity(int x) {
        if (even(x)) {
            return "even";
        }
        return "odd";
    }
    public static void main(String[] args) {
        System.out.println(parity(4));
        System.out.println(parity(7));
    }
}
