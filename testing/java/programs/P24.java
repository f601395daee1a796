public class P24 {
    static char code(int n) {
        switch (n) {
        case 10: return 'a';
        case 200: return 'b';
        case 3000: return 'c';
        default: return 'z';
        }
    }
    public static void main(String[] args) {
        System.out.println(code(200));
        System.out.println(code(5));
    }
}
