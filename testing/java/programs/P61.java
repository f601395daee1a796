public class P61 {
    static int calls;
    static long fib(int n) {
        calls++;
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }
    static int gcd(int a, int b) { return b == 0 ? a : gcd(b, a % b); }
    static boolean isPrime(int n) {
        if (n < 2) return false;
        for (int d = 2; d * d <= n; d++) if (n % d == 0) return false;
        return true;
    }
    static int ackermann(int m, int n) {
        if (m == 0) return n + 1;
        if (n == 0) return ackermann(m - 1, 1);
        return ackermann(m - 1, ackermann(m, n - 1));
    }
    public static void main(String[] args) {
        System.out.println(fib(15) + " " + calls);
        System.out.println(gcd(84, 36));
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < 30; i++) if (isPrime(i)) b.append(i).append(' ');
        System.out.println(b.toString().trim());
        System.out.println(ackermann(2, 3));
    }
}
