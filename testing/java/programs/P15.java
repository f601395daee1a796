public class P15 {
    static String grade(int score) {
        String g;
        if (score >= 90) {
            g = "A";
        } else if (score >= 80) {
            g = "B";
        } else if (score >= 70) {
            g = "C";
        } else {
            g = "F";
        }
        return g;
    }
    public static void main(String[] args) {
        System.out.println(grade(95));
        System.out.println(grade(85));
        System.out.println(grade(75));
        System.out.println(grade(10));
    }
}
