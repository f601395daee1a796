public class P59 {
    static String words(int n) {
        StringBuilder b = new StringBuilder();
        switch (n % 3) {
            case 0:
                b.append("zero");
                if (n > 5) {
                    b.append("-big");
                    break;
                }
                b.append("-small");
                break;
            case 1:
                for (int i = 0; i < n; i++) {
                    if (i == 2) break;
                    b.append(i);
                }
                b.append("one");
                break;
            default:
                b.append("two");
        }
        return b.toString();
    }
    public static void main(String[] args) {
        for (int i = 0; i < 10; i++) System.out.println(words(i));
        String s = "state";
        switch (s) {
            case "state":
                System.out.println("matched");
            case "other":
                System.out.println("fell");
                break;
        }
    }
}
