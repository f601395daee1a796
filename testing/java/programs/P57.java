import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

public class P57 {
    static class Version implements Comparable<Version> {
        final int major;
        final int minor;
        Version(int major, int minor) { this.major = major; this.minor = minor; }
        @Override public int compareTo(Version o) {
            if (major != o.major) return Integer.compare(major, o.major);
            return Integer.compare(minor, o.minor);
        }
        @Override public String toString() { return major + "." + minor; }
        @Override public boolean equals(Object o) {
            if (!(o instanceof Version)) return false;
            Version v = (Version) o;
            return v.major == major && v.minor == minor;
        }
        @Override public int hashCode() { return major * 31 + minor; }
    }
    static class Pair<A, B> {
        final A first;
        final B second;
        Pair(A first, B second) { this.first = first; this.second = second; }
        A getFirst() { return first; }
    }
    public static void main(String[] args) {
        List<Version> vs = new ArrayList<>();
        vs.add(new Version(1, 10));
        vs.add(new Version(1, 2));
        vs.add(new Version(0, 9));
        Collections.sort(vs);
        System.out.println(vs);
        System.out.println(new Version(2, 0).equals(new Version(2, 0)) + " " + new Version(1, 1).hashCode());
        Pair<String, Integer> p = new Pair<>("k", 5);
        String k = p.getFirst();
        int v = p.second;
        System.out.println(k + v);
    }
}
