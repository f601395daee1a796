public class P79 {
    static int score(String word) {
        int s = 0;
        for (int i = 0; i < word.length(); i++) {
            switch (word.charAt(i)) {
                case 'a': case 'e': case 'i': case 'o': case 'u':
                    s += 1;
                    break;
                case 'z':
                    s += 10;
                    break;
                default:
                    s += 2;
            }
        }
        return s;
    }
    static String shape(String s) {
        switch (s.toLowerCase()) {
            case "square": return "4";
            case "triangle": return "3";
            case "": return "empty";
            default: return "?";
        }
    }
    public static void main(String[] args) {
        System.out.println(score("quiz") + " " + score("aeiou"));
        System.out.println(shape("Square") + shape("TRIANGLE") + shape("") + shape("circle"));
    }
}
