public class P33 {
    static String kind(int n) {
        String r = "";
        switch (n) {
            case 1:
                r += "one ";
            case 2:
                r += "two ";
                break;
            case 5:
            case 6:
                r = "five-six";
                break;
            default:
                r = "other";
                break;
            case 10:
                return "ten";
        }
        return r;
    }
    static int sparse(int n) {
        switch (n) {
            case -100: return 1;
            case 0: return 2;
            case 1000: return 3;
            case 123456: return 4;
        }
        return 0;
    }
    public static void main(String[] args) {
        for (int i = 0; i <= 11; i++) System.out.println(i + " " + kind(i));
        System.out.println(sparse(-100) + sparse(0) + sparse(1000) + sparse(123456) + sparse(7));
        char c = 'x';
        switch (c) {
            case 'x': System.out.println("ex"); break;
            case 'y': System.out.println("why"); break;
        }
    }
}
