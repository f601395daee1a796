public class P22 {
    public static void main(String[] args) {
        String[] words = new String[2];
        words[0] = "hello";
        words[1] = "world";
        System.out.println(words[0].toUpperCase());
        System.out.println(words[1].substring(1, 3));
    }
}
