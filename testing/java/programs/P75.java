public class P75 {
    enum Suit { CLUBS, DIAMONDS, HEARTS, SPADES }
    static String color(Suit s) {
        switch (s) {
            case CLUBS:
            case SPADES:
                return "black";
            case DIAMONDS:
            case HEARTS:
                return "red";
            default:
                throw new IllegalArgumentException("suit " + s);
        }
    }
    static int days(int month) {
        switch (month) {
            case 2: return 28;
            case 4: case 6: case 9: case 11: return 30;
            default:
                if (month < 1 || month > 12) throw new IllegalArgumentException("month");
                return 31;
        }
    }
    public static void main(String[] args) {
        for (Suit s : Suit.values()) System.out.println(s + " " + color(s));
        int total = 0;
        for (int m = 1; m <= 12; m++) total += days(m);
        System.out.println(total);
        try {
            days(13);
        } catch (IllegalArgumentException e) {
            System.out.println("bad " + e.getMessage());
        }
    }
}
