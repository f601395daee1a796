public class P08 {
    final String label;
    final int size;
    P08(String label, int size) { this.label = label; this.size = size; }
    String describe() { return new StringBuilder().append(label).append(':').append(size).toString(); }
    public static void main(String[] args) {
        System.out.println(new P08("box", 4).describe());
    }
}
