public class P27 {
    static String join(String a, String b) {
        StringBuilder s = new StringBuilder(a);
        s.append('-');
        s.append(b);
        return s.toString();
    }
    public static void main(String[] args) {
        System.out.println(join("x", "y"));
        System.out.println(join("", "z").length());
    }
}
