public class P42 {
    static char next(char c) { return (char) (c + 1); }
    static int vowels(String s) {
        int n = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') n++;
        }
        return n;
    }
    public static void main(String[] args) {
        char c = 'a';
        c++;
        System.out.println(c);
        System.out.println(next('y'));
        char[] word = {'j', 'a', 'v', 'a'};
        word[0] = Character.toUpperCase(word[0]);
        System.out.println(new String(word));
        System.out.println(vowels("decompiler"));
        char tab = '\t';
        char quote = '\'';
        System.out.println("[" + tab + "][" + quote + "][" + '\\' + "]");
        int code = c;
        System.out.println(code);
        char fromInt = (char) 66;
        System.out.println(fromInt);
        StringBuilder b = new StringBuilder();
        for (char ch = 'a'; ch <= 'e'; ch++) b.append(ch);
        System.out.println(b);
    }
}
