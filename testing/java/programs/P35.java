public class P35 {
    enum Color { RED, GREEN, BLUE }
    static String name(Color c) {
        switch (c) {
            case RED: return "r";
            case GREEN: return "g";
            default: return "other";
        }
    }
    static int weight(Color c) {
        int w = 0;
        switch (c) {
            case BLUE: w += 10;
            case GREEN: w += 5; break;
            case RED: w = 1;
        }
        return w;
    }
    public static void main(String[] args) {
        for (Color c : Color.values()) System.out.println(c + " " + name(c) + " " + weight(c) + " " + c.ordinal());
        System.out.println(Color.valueOf("GREEN").name());
    }
}
