public class P18 {
    static String kind(Object o) {
        if (o instanceof String) {
            return "string " + ((String) o).length();
        }
        if (o == null) {
            return "null";
        }
        return "other";
    }
    public static void main(String[] args) {
        System.out.println(kind("abc"));
        System.out.println(kind(null));
        System.out.println(kind(Integer.valueOf(3)));
    }
}
