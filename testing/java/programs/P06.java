public class P06 {
    static String name(int day) {
        switch (day) {
        case 1: return "mon";
        case 2: return "tue";
        case 3: return "wed";
        default: return "other";
        }
    }
    public static void main(String[] args) {
        System.out.println(name(1));
        System.out.println(name(3));
        System.out.println(name(9));
    }
}
