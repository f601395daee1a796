public class P20 {
    static String compare(long a, long b) {
        if (a < b) {
            return "less";
        }
        if (a > b) {
            return "more";
        }
        return "same";
    }
    public static void main(String[] args) {
        System.out.println(compare(1L, 2L));
        System.out.println(compare(5L, 2L));
        System.out.println(compare(3L, 3L));
    }
}
