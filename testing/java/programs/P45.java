public class P45 {
    public static void main(String[] args) {
        int i = 3;
        int j = 4;
        char c = 'z';
        String s = null;
        Object o = new Object() { public String toString() { return "obj"; } };
        System.out.println("sum=" + i + j);
        System.out.println("sum=" + (i + j));
        System.out.println(i + j + "=sum");
        System.out.println("" + c + c);
        System.out.println(c + c + "");
        System.out.println("null? " + s + " " + o);
        System.out.println(1.5 + "x" + 2L + true + 'q');
        String t = "a" + "b" + "c";
        System.out.println(t);
        System.out.println("len " + t.length() * 2);
        String acc = "";
        for (int k = 0; k < 3; k++) acc = acc + k + ",";
        System.out.println(acc);
    }
}
