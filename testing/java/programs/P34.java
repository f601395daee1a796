public class P34 {
    static int code(String s) {
        switch (s) {
            case "red": return 1;
            case "green": return 2;
            case "blue":
            case "cyan": return 3;
            default: return 0;
        }
    }
    static String collide(String s) {
        String out;
        switch (s) {
            case "Aa": out = "first"; break;
            case "BB": out = "second"; break;
            default: out = "none";
        }
        return out;
    }
    public static void main(String[] args) {
        for (String s : new String[] {"red", "green", "blue", "cyan", "pink"}) System.out.println(s + "=" + code(s));
        System.out.println(collide("Aa") + collide("BB") + collide("Ab"));
    }
}
