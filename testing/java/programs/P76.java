public class P76 {
    static int count;
    static String attempt(int n) {
        StringBuilder log = new StringBuilder();
        try {
            log.append("try");
            if (n == 0) return log.append("-ret").toString();
            if (n == 1) throw new RuntimeException("boom");
            log.append("-body");
        } catch (RuntimeException e) {
            log.append("-catch:").append(e.getMessage());
        } finally {
            count++;
            log.append("-fin");
        }
        return log.toString();
    }
    static int finallyValue() {
        int x = 1;
        try {
            return x;
        } finally {
            x = 2;
            count += 10;
        }
    }
    public static void main(String[] args) {
        System.out.println(attempt(0));
        System.out.println(attempt(1));
        System.out.println(attempt(2));
        System.out.println(finallyValue() + " " + count);
    }
}
