public class P01 {
    public static void main(String[] args) {
        StringBuilder b = new StringBuilder();
        b.append("a").append(1).append('c').append(2.5);
        System.out.println(b.toString());
    }
}
